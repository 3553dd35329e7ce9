#include "ProiLib_win.h"

#include <type_traits>

#include "ProiLib.h"

static_assert(std::is_same_v<decltype(ProiLibApi::CreateProi), CreateProiFn>,
              "the server calls CreateProi as the library exports it");

void UseProiLibrary(const ProiApi& api)
{
    gProi.CreateProi = api.CreateProi;
}

void ForgetProiLibrary()
{
    gProi = ProiLibApi{};
}
