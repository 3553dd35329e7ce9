// The slips of typing that every edit field of a dialog must refuse, made from the
// field's own rule (FieldText.h): a letter inside a number ("2O48", a letter O for a zero), a
// trailing letter, a sign, a fraction where none may stand, empty, blanks, the largest value
// + 1, 20 digits, and the number forms that strtod would take but no field does.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FieldText.h"

inline std::vector<std::string> FieldSlips(const FieldRule& rule)
{
    if (rule.kind == FieldKind::Name) {
        std::vector<std::string> slips = {std::string(static_cast<size_t>(rule.max) + 1, 'k')};
        if (rule.min > 0) {
            slips.push_back("");
            slips.push_back("   ");
        }
        for (const char* c = rule.forbidden; c && *c; ++c) slips.push_back(std::string("set") + *c + "up");
        return slips;
    }
    char beyond[64];
    std::snprintf(beyond, sizeof beyond, "%.0f", std::floor(rule.max) + 1);
    std::vector<std::string> slips = {"2O48", "2048x", "", "   ", beyond, "12345678901234567890",
                                      "0x10", "inf", "nan", "1e", ". 5", "5 5"};
    if (rule.min >= 0) {
        slips.push_back("-5");
        slips.push_back("+5");
    } else {
        char below[64];
        std::snprintf(below, sizeof below, "%.0f", std::ceil(rule.min) - 1);
        slips.push_back(below);
    }
    if (rule.kind == FieldKind::Whole) slips.push_back("2.5");
    if (rule.min > 0) slips.push_back("0");
    return slips;
}
