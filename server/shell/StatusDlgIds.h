// The ids of the status dialog, written by server/shell/res/make_status_dialogs.py: do not edit.
#pragma once

#include <cstdint>

inline constexpr int kStatusRows = 24;
// Per row: Fifofull, Total, ROI, Rate.
inline constexpr uint16_t kStatusRowIds[kStatusRows][4] = {
    {383, 140, 121, 124},
    {384, 412, 442, 492},
    {385, 413, 443, 493},
    {386, 414, 444, 494},
    {387, 521, 515, 512},
    {388, 541, 553, 559},
    {630, 542, 554, 560},
    {631, 543, 555, 561},
    {632, 522, 518, 514},
    {633, 544, 556, 563},
    {634, 545, 557, 564},
    {635, 546, 558, 565},
    {636, 579, 581, 580},
    {637, 585, 587, 586},
    {638, 589, 592, 591},
    {639, 594, 596, 595},
    {640, 629, 620, 601},
    {641, 622, 626, 624},
    {607, 1404, 1406, 1405},
    {608, 1470, 1403, 1402},
    {609, 602, 604, 603},
    {610, 617, 619, 618},
    {611, 614, 616, 615},
    {613, 605, 612, 606}
};
// Per module A..D.
inline constexpr uint16_t kStatusStateIds[4] = {123, 482, 483, 484};
inline constexpr uint16_t kStatusTimeIds[4] = {104, 452, 453, 454};
inline constexpr uint16_t kStatusSweepsIds[4] = {128, 462, 463, 464};
inline constexpr uint16_t kStatusStartsIds[4] = {496, 497, 498, 500};
inline constexpr uint16_t kStatusStartsLabelIds[4] = {506, 507, 508, 509};
inline constexpr uint16_t kStatusDataNameIds[4] = {1172, 422, 423, 424};
inline constexpr uint16_t kStatusModuleCombo = 1171;
inline constexpr uint16_t kStatusChannelGroup0 = 1407; // .. 1414
// Every template the script writes.
inline constexpr const char* kStatusTemplates[] = {"STATUS1DLG", "STATUS1DLG1", "STATUS2DLG", "STATUS2DLG1", "STATUS3DLG", "STATUS3DLG1", "STATUS4DLG", "STATUS5DLG", "STATUS5DLG1", "STATUS6DLG", "STATUS6DLG1", "STATUS7DLG", "STATUS7DLG1", "STATUS8DLG", "STATUS8DLG1", "STATUS2X2DLG", "STATUS16DLG", "STATUS16DLG1", "STATUS3X2DLG", "STATUS24DLG", "STATUS24DLG1", "STATUSM2DLG", "STATUSMDLG"};
