/*
 * Parses configuration text with ParseSimConfig and checks the settings it returns, without
 * opening a device. Global keys reach every device entry, and a section then changes its own entry
 * alone. Text that is not understood adds an entry to the error list, and parsing goes on with the
 * next line.
 */
#include <gtest/gtest.h>

#include "SimConfig.h"

using namespace ferrox;

TEST(SimConfig, GlobalKeysHoldForEveryDeviceAndSectionsOverride)
{
    SimConfig c = ParseSimConfig(
        "; two modules\n"
        "devices=2\n"
        "model=4\n"
        "rate=500\n"
        "fastthreads=3\n"
        "[device1]\n"
        "fast=0\n"
        "model=6\n"
        "board=0xC41\n"
        "unit=5,6,7\n"
        "[A]\n"
        "events=2\n"
        "skew=0,1,-2\n"
        "control=OTHER_CTL\n");
    EXPECT_EQ(c.devices, 2);
    EXPECT_EQ(c.dev[0].model, 4);
    EXPECT_EQ(c.dev[1].model, 6);
    EXPECT_EQ(c.dev[1].board, 0xC41);
    EXPECT_DOUBLE_EQ(c.dev[1].rate, 500);
    EXPECT_TRUE(c.dev[0].fast);
    EXPECT_FALSE(c.dev[1].fast);
    EXPECT_EQ(c.dev[1].fastThreads, 3);
    // A single value fills the whole list, so the last element is 2 as well.
    EXPECT_DOUBLE_EQ(c.dev[0].events[7], 2);
    EXPECT_EQ(c.dev[0].skew[1], 1);
    EXPECT_EQ(c.dev[0].skew[2], -2);
    EXPECT_EQ(c.dev[0].skew[3], 0);
    // Unit numbers default to 100 + index in all three copies.
    EXPECT_EQ(c.dev[0].unit[0], 100);
    EXPECT_EQ(c.dev[0].unit[2], 100);
    EXPECT_EQ(c.dev[1].unit[0], 5);
    EXPECT_EQ(c.dev[1].unit[2], 7);
    // "control=" is a global key only: inside a section it is not understood.
    EXPECT_EQ(c.controlName, "FERROXSIM_CTL");
    ASSERT_EQ(c.errors.size(), 1u);
}

TEST(SimConfig, BadValuesKeepTheDefaultAndAreReported)
{
    SimConfig c = ParseSimConfig("devices=7\nmodel=x\nopenerror=-3\nrate=max\nadc18=2.5\nfastthreads=9\n[device9]\nnoequals\n");
    EXPECT_EQ(c.devices, 1);
    EXPECT_EQ(c.dev[0].model, 6);
    EXPECT_EQ(c.dev[0].openError, 0);
    EXPECT_TRUE(c.dev[0].rateMax);
    // A global key reaches entry 2 even though the device count is 1 here: entries are filled
    // whether or not their device is in use.
    EXPECT_DOUBLE_EQ(c.dev[2].adcVolts[18], 2.5);
    EXPECT_EQ(c.dev[0].fastThreads, 2);
    EXPECT_EQ(c.errors.size(), 6u); // devices, model, openerror, fastthreads, the section and its line
}
