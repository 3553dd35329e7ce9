/*
 * Binds two run-time libraries into gFrame, each as a module handle plus a table of function
 * pointers, and releases them again.
 */
#include "FrameLibraries.h"

#include "BindByName.h"
#include "RovudBind.h"

void LoadRoiLibrary()
{
    HMODULE module = LoadLibraryNear(CurrentFamily().roiLibrary);
    BindProi(module, &gFrame.proi);
    // All or nothing: a partial library is unloaded and its table emptied, so ProiLoaded() answers
    // false.
    if (module && !ProiHasFunctions(gFrame.proi, kDisplayProiFunctions)) {
        FreeLibrary(module);
        module = nullptr;
        gFrame.proi = ProiApi{};
    }
    gFrame.roiLibrary = module;
    if (module) gFrame.proi.OpenAllProis();
}

bool LoadDataLibrary()
{
    if (gFrame.dataLibrary) FreeLibrary(gFrame.dataLibrary);
    // Emptied before loading, so that after a failure RovudCall finds null and answers 0 instead
    // of jumping into the freed module.
    gFrame.rovud = RovudApi{};
    gFrame.dataLibrary = gOptions.dataLibrary[0] ? LoadLibraryNear(gOptions.dataLibrary) : nullptr;
    if (!gFrame.dataLibrary) return false;
    BindRovud(gFrame.dataLibrary, &gFrame.rovud);
    // Libraries without the extended setting calls serve the plain ones.
    if (!gFrame.rovud.GetExtSettingData) gFrame.rovud.GetExtSettingData = gFrame.rovud.GetSettingData;
    if (!gFrame.rovud.StoreExtSettingData) gFrame.rovud.StoreExtSettingData = gFrame.rovud.StoreSettingData;
    return true;
}

void FreeLibraries()
{
    if (gFrame.roiLibrary) {
        // Must precede FreeLibrary, which may unmap this function's code.
        gFrame.proi.CloseAllProis();
        FreeLibrary(gFrame.roiLibrary);
        gFrame.roiLibrary = nullptr;
    }
    gFrame.proi = ProiApi{};
    if (gFrame.dataLibrary) FreeLibrary(gFrame.dataLibrary);
    gFrame.dataLibrary = nullptr;
    gFrame.rovud = RovudApi{};
}
