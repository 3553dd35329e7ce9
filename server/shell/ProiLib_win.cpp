#include "ProiLib_win.h"

#include <type_traits>

#include "ProiLib.h"

static_assert(std::is_same_v<decltype(ProiLibApi::CreateProi), CreateProiFn>,
              "the server calls CreateProi as the library exports it");
static_assert(std::is_same_v<decltype(ProiLibApi::DeleteAllProis), DeleteAllProisFn>);
static_assert(std::is_same_v<decltype(ProiLibApi::DeleteDspProis), DeleteDspProisFn>);

void UseProiLibrary(const ProiApi& api)
{
    gProi.CreateProi = api.CreateProi;
    gProi.DeleteAllProis = api.DeleteAllProis;
    gProi.DeleteDspProis = api.DeleteDspProis;
}

void ForgetProiLibrary()
{
    gProi = ProiLibApi{};
}
