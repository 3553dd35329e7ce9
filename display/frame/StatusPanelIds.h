// The ids of the status panels, written by display/res/make_panels.py: do not edit.
#pragma once

#include <cstdint>

// A module block; 0 where the block has no such field.
struct PanelBlockIds {
    uint16_t state, idButton, caption, time, sweeps, starts, gauge, fifoCaption, temperature, dataLost, clock, usb, dataLength, tempCaption, ext, lum4Label;
    uint16_t lum4Values[5];  // MStatusData bytes 16, 24, 32, 40, 48 (LUM4)
    uint16_t nubisValues[3]; // the further module values (NUBIS)
};
inline constexpr int kPanelBlocks = 4;
inline constexpr PanelBlockIds kPanelBlockIds[kPanelBlocks] = {
    {512, 1332, 1322, 593, 531, 1334, 1293, 1294, 379, 381, 1297, 382, 383, 2600, 610, 2615, {2610, 2611, 2612, 2613, 2614}, {2650, 2651, 2652}},
    {1147, 1330, 1323, 1429, 1336, 1328, 1299, 1379, 412, 420, 1320, 415, 413, 1309, 619, 2625, {2620, 2621, 2622, 2623, 2624}, {2660, 2661, 2662}},
    {553, 1331, 1324, 1430, 1329, 1333, 1304, 1372, 416, 405, 1307, 418, 419, 2602, 746, 2635, {2630, 2631, 2632, 2633, 2634}, {2670, 2671, 2672}},
    {782, 1378, 1377, 1439, 1335, 1382, 1375, 1374, 421, 406, 1397, 0, 402, 2603, 747, 2645, {2640, 2641, 2642, 2643, 2644}, {2680, 2681, 2682}}
};

// Input lines: button, total, ROI sum, ROI rate.
struct InputLineIds {
    uint16_t button, total, roiSum, roiRate;
};
inline constexpr int kInputLines = 24;
inline constexpr InputLineIds kInputLineIds[kInputLines] = {
    {1193, 513, 516, 527},
    {1195, 543, 547, 546},
    {762, 571, 579, 575},
    {763, 1105, 1110, 1107},
    {764, 517, 519, 529},
    {765, 545, 552, 549},
    {766, 573, 581, 577},
    {767, 1106, 1125, 1109},
    {2300, 2320, 2340, 2360},
    {2301, 2321, 2341, 2361},
    {2302, 2322, 2342, 2362},
    {2303, 2323, 2343, 2363},
    {2304, 2324, 2344, 2364},
    {2305, 2325, 2345, 2365},
    {2306, 2326, 2346, 2366},
    {2307, 2327, 2347, 2367},
    {2308, 2328, 2348, 2368},
    {2309, 2329, 2349, 2369},
    {2310, 2330, 2350, 2370},
    {2311, 2331, 2351, 2371},
    {2312, 2332, 2352, 2372},
    {2313, 2333, 2353, 2373},
    {2314, 2334, 2354, 2374},
    {2315, 2335, 2355, 2375}
};

// Spectrum lines of the further spectra (LUM4, NUBIS) and of the spectra (LUM3, RIVOS).
struct SpectrumLineIds {
    uint16_t button, state, realtime, fifofull, total, roiSum, rate, starts, sweeps, further;
};
inline constexpr int kSpectrumLines = 16;
inline constexpr SpectrumLineIds kSpectrumLineIds[kSpectrumLines] = {
    {768, 2570, 2410, 2430, 2450, 2470, 2490, 2510, 2530, 2550},
    {769, 2571, 2411, 2431, 2451, 2471, 2491, 2511, 2531, 2551},
    {770, 2572, 2412, 2432, 2452, 2472, 2492, 2512, 2532, 2552},
    {771, 2573, 2413, 2433, 2453, 2473, 2493, 2513, 2533, 2553},
    {772, 2574, 2414, 2434, 2454, 2474, 2494, 2514, 2534, 2554},
    {773, 2575, 2415, 2435, 2455, 2475, 2495, 2515, 2535, 2555},
    {774, 2576, 2416, 2436, 2456, 2476, 2496, 2516, 2536, 2556},
    {775, 2577, 2417, 2437, 2457, 2477, 2497, 2517, 2537, 2557},
    {2388, 2578, 2418, 2438, 2458, 2478, 2498, 2518, 2538, 2558},
    {2389, 2579, 2419, 2439, 2459, 2479, 2499, 2519, 2539, 2559},
    {2390, 2580, 2420, 2440, 2460, 2480, 2500, 2520, 2540, 2560},
    {2391, 2581, 2421, 2441, 2461, 2481, 2501, 2521, 2541, 2561},
    {2392, 2582, 2422, 2442, 2462, 2482, 2502, 2522, 2542, 2562},
    {2393, 2583, 2423, 2443, 2463, 2483, 2503, 2523, 2543, 2563},
    {2394, 2584, 2424, 2444, 2464, 2484, 2504, 2524, 2544, 2564},
    {2395, 2585, 2425, 2445, 2465, 2485, 2505, 2525, 2545, 2565}
};

// The system record of LUM3 and RIVOS.
struct SystemIds {
    uint16_t state, realtime, time, total, roiSum, rate, sweeps;
};
inline constexpr SystemIds kSystemIds = {512, 510, 593, 594, 595, 596, 597};
// LUM4 input flags A and B of blocks 0 and 1.
inline constexpr uint16_t kLum4FlagIds[2][2] = {{408, 409}, {410, 411}};
inline constexpr uint16_t kModuleCombo = 1352;
inline constexpr uint16_t kModuleCombo2 = 1371;
inline constexpr uint16_t kListFileField = 520;
// Every template the script writes.
inline constexpr const char* kPanelTemplates[] = {
    "TAVTAT1", "TAVTAT1L", "TAVTAT2", "TAVTAT2L", "TAVTAT3", "TAVTAT3L",
    "TAVTAT4", "TAVTAT4L", "TAVTAT5", "TAVTAT5L", "TAVTAT6", "TAVTAT6L",
    "TAVTAT7", "TAVTAT7L", "TAVTAT8", "TAVTAT8L", "TAVTAT2X2", "TAVTAT2X2L",
    "TAVTAT16", "TAVTAT16L", "TAVTAT2X3", "TAVTAT2X3L", "TAVTAT24", "TAVTAT24L",
    "TAVTATM4", "TAVTATM4L", "TAVTATM", "TAVTATML", "TAVTAT12", "TAVTAT12L",
    "TAVTAT18", "TAVTAT18L", "TAVTAT6A2", "TAVTAT6A2L", "TAVTATA2", "TAVTATA2L",
    "TAVTAT6A4", "TAVTAT6A4L", "TAVTATA4", "TAVTATA4L", "TAVTAT6A8", "TAVTAT6A8L",
    "TAVTATA8", "TAVTATA8L", "TAVTATA2X4", "TAVTATA2X4L", "TAVTATA16", "TAVTATA16L",
    "STATUS2DLG", "STATUS2DLGL", "RVSTAT2DLG", "RVSTAT2DLGL", "STATUS4DLG", "STATUS4DLGL",
    "RVSTAT4DLG", "RVSTAT4DLGL", "STATUS8DLG", "STATUS8DLGL", "RVSTAT8DLG", "RVSTAT8DLGL",
    "STATUS12DLG", "STATUS12DLGL", "RVSTAT12DLG", "RVSTAT12DLGL", "STATUS16DLG", "STATUS16DLGL",
    "RVSTAT16DLG", "RVSTAT16DLGL", "TAVTATTAV1", "TAVTATTAV1L", "TAVTATTAV1X", "TAVTATTAV1LX",
    "TAVTATTAV2", "TAVTATTAV2L", "TAVTATTAV2X", "TAVTATTAV2LX", "TAVTATTAV4", "TAVTATTAV4L",
    "TAVTATTAV4X", "TAVTATTAV4LX", "TAVTATTAV6", "TAVTATTAV6L", "TAVTATTAV6X", "TAVTATTAV6LX",
    "TAVTATZOB1", "TAVTATZOB1L", "TAVTATZOB1X", "TAVTATZOB1LX", "TAVTATZOB2", "TAVTATZOB2L",
    "TAVTATZOB2X", "TAVTATZOB2LX", "TAVTATZOB4", "TAVTATZOB4L", "TAVTATZOB4X", "TAVTATZOB4LX",
    "TAVTATZOB8", "TAVTATZOB8L", "TAVTATZOB8X", "TAVTATZOB8LX", "TAVTATZOB12", "TAVTATZOB12L",
    "TAVTATZOB12X", "TAVTATZOB12LX", "TAVTATZOB16", "TAVTATZOB16L", "TAVTATZOB16X", "TAVTATZOB16LX",
    "TAVTATZMM", "TAVTATZMML", "TAVTATZMMX", "TAVTATZMMLX", "TAVTATTAVM", "TAVTATTAVML",
    "TAVTATTAVMX", "TAVTATTAVMLX", "TAVTATZOBM", "TAVTATZOBML", "TAVTATZOBMX", "TAVTATZOBMLX"
};
