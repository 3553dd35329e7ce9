// The one rule by which the edit fields of the programs' dialogs read what is typed: the whole
// text is the number or the name the field stands for, or it is refused, and the refusal names
// the field and what it accepts. Blanks before and after the text are allowed (the dialogs'
// own fills pad numbers with them); anything else around a number is not: "2O48" is no number,
// not 2. Standard C++ only, in the "C" locale.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

enum class FieldKind {
    Whole,  // digits only; a sign only where the field takes negative values
    Number, // a decimal number with an optional fraction and exponent ("1.5", "2e-3")
    Name,   // a text of min..max characters without the characters of `forbidden`
};

struct FieldRule {
    int id;               // the control
    const char* name;     // as the dialog labels it, without its accelerator
    FieldKind kind;
    double min, max;      // the values taken (Name: the lengths)
    const char* unit;     // shown after the limits ("ns"), or nullptr
    const char* forbidden; // Name: characters refused, or nullptr
};

namespace field_text {

inline bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

// The text without the blanks around it.
inline std::string Trimmed(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && Blank(text[b])) ++b;
    while (e > b && Blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

inline bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// True when `t` is a whole decimal number: [sign] digits.
inline bool WholeSyntax(const std::string& t, bool sign)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        if (!sign) return false;
        ++i;
    }
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!Digit(t[i])) return false;
    return true;
}

// True when `t` is a decimal number: [sign] digits [. digits] [e [sign] digits], with a digit
// before or after the point; no "inf", "nan" or hexadecimal.
inline bool NumberSyntax(const std::string& t, bool sign)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        if (!sign) return false;
        ++i;
    }
    size_t digits = 0;
    while (i < t.size() && Digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && Digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        size_t exponent = 0;
        while (i < t.size() && Digit(t[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

// A limit as the messages show it: whole limits without a fraction.
inline std::string LimitText(double v)
{
    char text[40];
    if (std::fabs(v) < 1e18 && v == std::floor(v)) std::snprintf(text, sizeof text, "%.0f", v);
    else std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

} // namespace field_text

// The rule of control `id` in `rules`, or nullptr.
template <class Rules>
const FieldRule* FieldRuleOf(const Rules& rules, int id)
{
    for (const FieldRule& rule : rules)
        if (rule.id == id) return &rule;
    return nullptr;
}

// A number field's text read whole: true with the value when it is a number of the field's
// kind within its limits; false, value unchanged, otherwise.
inline bool ReadFieldNumber(const FieldRule& rule, const std::string& text, double& value)
{
    const std::string t = field_text::Trimmed(text);
    const bool sign = rule.min < 0;
    if (rule.kind == FieldKind::Whole) {
        if (!field_text::WholeSyntax(t, sign)) return false;
        // More digits than a double holds exactly are beyond every field's limits.
        size_t digits = 0;
        for (char c : t) digits += field_text::Digit(c) && (digits > 0 || c != '0');
        if (digits > 15) return false;
    } else if (rule.kind != FieldKind::Number || !field_text::NumberSyntax(t, sign)) {
        return false;
    }
    const double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v) || v < rule.min || v > rule.max) return false;
    value = v == 0 ? 0.0 : v; // no negative zero
    return true;
}

// A whole-number field read into an integer of 64 bits.
inline bool ReadFieldWhole(const FieldRule& rule, const std::string& text, int64_t& value)
{
    double v = 0;
    if (rule.kind != FieldKind::Whole || !ReadFieldNumber(rule, text, v)) return false;
    value = static_cast<int64_t>(v);
    return true;
}

// A name field's text: the text as typed, without the blanks around it.
inline bool ReadFieldName(const FieldRule& rule, const std::string& text, std::string& name)
{
    const std::string t = field_text::Trimmed(text);
    if (rule.kind != FieldKind::Name || t.size() < rule.min || t.size() > rule.max) return false;
    if (rule.forbidden && t.find_first_of(rule.forbidden) != std::string::npos) return false;
    for (char c : t)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    name = t;
    return true;
}

// True when the text is one the field takes.
inline bool FieldTakes(const FieldRule& rule, const std::string& text)
{
    double v = 0;
    std::string name;
    return rule.kind == FieldKind::Name ? ReadFieldName(rule, text, name) : ReadFieldNumber(rule, text, v);
}

// What the field accepts, as the messages say it: "a whole number from 1 to 4294967232",
// "a number from 0 to 4294967295 s", "a name of 1 to 75 characters without \ / : * ? " < > |".
inline std::string FieldAccepts(const FieldRule& rule)
{
    using field_text::LimitText;
    std::string text;
    if (rule.kind == FieldKind::Name) {
        text = "a name of " + LimitText(rule.min) + " to " + LimitText(rule.max) + " characters";
        if (rule.forbidden) {
            text += " without";
            for (const char* c = rule.forbidden; *c; ++c) text += std::string(" ") + *c;
        }
        return text;
    }
    text = rule.kind == FieldKind::Whole ? "a whole number from " : "a number from ";
    text += LimitText(rule.min) + " to " + LimitText(rule.max);
    if (rule.unit) text += std::string(" ") + rule.unit;
    return text;
}

// The message of a refused text: the field, what was typed, what it accepts.
inline std::string FieldRefusal(const FieldRule& rule, const std::string& text)
{
    const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    const std::string typed = field_text::Trimmed(text).empty() ? "An empty field" : "\"" + shown + "\"";
    return std::string(rule.name) + ": " + typed + " is not " + FieldAccepts(rule) + ". Please correct it; nothing was changed.";
}
