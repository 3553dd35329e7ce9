/*
 * Stands in for the window system in the host tests. The seam functions either record their
 * arguments in the one global gSeamFake or answer from values a test has put there. Nothing here
 * clears the records, so they pile up until gSeamFake is reset elsewhere. SeamShapedRoi hands out
 * the address of an element of shapedRois, and SeamPointInShapedRoi casts it back, so that vector
 * must not change while a ref is in use.
 */
#include "DisplaySeamFake.h"

#include "DisplaySeam.h"

#include <algorithm>

SeamFake gSeamFake;

int SeamMessageBox(const char* text, unsigned type)
{
    gSeamFake.messages.push_back(std::to_string(type) + "|" + text);
    return gSeamFake.answer;
}

int SeamShapedRoiCount(int)
{
    return gSeamFake.roiCount;
}

void SeamPublishSetting(int spectrum)
{
    gSeamFake.published.push_back(spectrum);
}

void SeamHideWindow(WindowHandle window)
{
    gSeamFake.hidden.push_back(window);
}

void SeamSetVisibleScrollPos(WindowHandle bar, int position)
{
    if (bar) gSeamFake.scrollPositions.emplace_back(bar, position);
}

bool SeamShapedRoi(int32_t handle, ShapedRoiRef* ref)
{
    for (const SeamFake::ShapedRoi& r : gSeamFake.shapedRois)
        if (r.handle == handle) {
            *ref = {&r, r.left, r.right, r.bottom, r.top, r.mask.empty() ? nullptr : r.mask.data(), r.mask.size()};
            return true;
        }
    // An unknown handle leaves ref as the caller passed it.
    return false;
}

bool SeamPointInShapedRoi(const void* entry, int32_t x, int32_t y)
{
    const auto* r = static_cast<const SeamFake::ShapedRoi*>(entry);
    return r && std::find(r->cells.begin(), r->cells.end(), std::make_pair(x, y)) != r->cells.end();
}

// The host build draws no shaped ROI: the library's work on a drawn shape is not asked for.
void SeamBoundShape(RoiRegion&) {}
void SeamRenewShapeMask(RoiRegion&) {}

bool SeamHasScope(int spectrum)
{
    return std::find(gSeamFake.scopes.begin(), gSeamFake.scopes.end(), spectrum) != gSeamFake.scopes.end();
}

bool SeamAcquireScope(int spectrum)
{
    gSeamFake.scopeLog.push_back("acquire " + std::to_string(spectrum));
    // The attempt is logged before the answer is known, so a refused acquire shows up in scopeLog
    // too.
    return SeamHasScope(spectrum) && gSeamFake.scopeFree;
}

void SeamReleaseScope(int spectrum)
{
    gSeamFake.scopeLog.push_back("release " + std::to_string(spectrum));
}

void SeamInstallUpdateTimer()
{
    ++gSeamFake.timerInstalls;
}
