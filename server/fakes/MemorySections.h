// The named sections in plain memory, for tests that need no second process: sections live in
// a table by name, are zero-filled when created, and are opened again by name while a handle
// or view holds them, as the system's sections are. Each call is recorded in DoubleLog() as
// "CreateNamedSection <name> <bytes>", "UnmapNamedSection <name>", "CloseNamedSection <name>",
// so a test sees the order of section calls and notifications together.
#pragma once

#include <cstdint>
#include <string>

// Creating or mapping a section whose name begins with `prefix` fails from now on ("" turns
// it off).
void FailSectionsNamed(const std::string& prefix);
// Sections larger than `bytes` cannot be created from now on, as on a machine without that
// much memory (0 turns the limit off).
void LimitSectionBytes(uint64_t bytes);
// A section created from now on gets the memory of one of its size released before, at the
// same address, as a system may give it (off: every section has memory of its own).
void ReuseSectionMemory(bool on);
// Bytes of the live section of that name, 0 when none exists.
uint64_t SectionBytes(const std::string& name);
// Number of sections that exist.
int LiveSections();
