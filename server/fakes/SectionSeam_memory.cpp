/*
 * Keeps sections in a map by name and counts the handles and views on each. Creating and mapping
 * add a reference, closing and unmapping take one away, and the last release removes the name from
 * the table. A view is the address of the section's bytes, and unmapping finds the section again
 * by that address. The switches for failure, size limit and reuse are statics that hold until they
 * are changed.
 */
#include "MemorySections.h"

#include <map>
#include <memory>
#include <vector>

#include "Doubles.h"
#include "SectionSeam.h"

namespace {

struct Section {
    std::string name;
    std::vector<uint8_t> bytes;
    int references = 0; // handles and views
};

std::map<std::string, std::shared_ptr<Section>>& Table()
{
    static std::map<std::string, std::shared_ptr<Section>> table;
    return table;
}

// Handles and views point at their section; the section goes when the last of them goes.
struct Ref {
    std::shared_ptr<Section> section;
};
// Mapping a section twice gives the same address twice, so the key can repeat; each mapping has
// its own entry and unmapping removes just one.
std::multimap<void*, Ref>& Views()
{
    static std::multimap<void*, Ref> views;
    return views;
}

std::string& FailPrefix()
{
    static std::string prefix;
    return prefix;
}

uint64_t& ByteLimit()
{
    static uint64_t limit;
    return limit;
}

bool Fails(const std::string& name)
{
    // An empty prefix would match every name, so it is tested first and means off.
    return !FailPrefix().empty() && name.compare(0, FailPrefix().size(), FailPrefix()) == 0;
}

// The memory of released sections, by size, while ReuseSectionMemory is on.
bool& Reuse()
{
    static bool reuse;
    return reuse;
}
std::multimap<uint64_t, std::vector<uint8_t>>& Freed()
{
    static std::multimap<uint64_t, std::vector<uint8_t>> freed;
    return freed;
}

void Release(const std::shared_ptr<Section>& section)
{
    if (--section->references != 0) return;
    // Moving the vector keeps its buffer, which is how a later section of equal size gets the same
    // address.
    if (Reuse()) Freed().emplace(section->bytes.size(), std::move(section->bytes));
    // The caller still holds a shared_ptr, so the section and the name used as the key outlive the
    // erase.
    Table().erase(section->name);
}

} // namespace

void ReuseSectionMemory(bool on)
{
    Reuse() = on;
    if (!on) Freed().clear();
}

void LimitSectionBytes(uint64_t bytes)
{
    ByteLimit() = bytes;
}

void FailSectionsNamed(const std::string& prefix)
{
    FailPrefix() = prefix;
}

uint64_t SectionBytes(const std::string& name)
{
    auto it = Table().find(name);
    return it == Table().end() ? 0 : it->second->bytes.size();
}

int LiveSections()
{
    return static_cast<int>(Table().size());
}

void* CreateNamedSection(const char* name, uint64_t bytes)
{
    // Logged before the checks, so a refused creation appears in the log too.
    DoubleLog().push_back(std::string("CreateNamedSection ") + name + " " + std::to_string(bytes));
    if (bytes == 0 || Fails(name) || (ByteLimit() && bytes > ByteLimit())) return nullptr;
    // A name that exists opens the section as it is: asking for 100 bytes of a live 4096-byte
    // section leaves its size and contents alone.
    std::shared_ptr<Section>& section = Table()[name];
    if (!section) {
        section = std::make_shared<Section>();
        section->name = name;
        if (auto freed = Freed().find(bytes); freed != Freed().end()) {
            section->bytes = std::move(freed->second);
            Freed().erase(freed);
        }
        // Reused memory already has this size, so it is zeroed in place and keeps its address.
        section->bytes.assign(bytes, 0);
    }
    ++section->references;
    Ref* handle = new Ref{section};
    return handle;
}

void* MapNamedSection(void* handle, uint64_t bytes)
{
    const std::shared_ptr<Section>& section = static_cast<Ref*>(handle)->section;
    // A view may be smaller than its section but not larger, and it begins at the first byte.
    if (Fails(section->name) || bytes == 0 || bytes > section->bytes.size()) return nullptr;
    ++section->references;
    void* view = section->bytes.data();
    Views().emplace(view, Ref{section});
    return view;
}

void UnmapNamedSection(void* view)
{
    auto it = Views().find(view);
    if (it == Views().end()) return;
    DoubleLog().push_back("UnmapNamedSection " + it->second.section->name);
    // Copied because erasing the entry destroys its Ref, and Release needs the section afterwards.
    std::shared_ptr<Section> section = it->second.section;
    Views().erase(it);
    Release(section);
}

void CloseNamedSection(void* handle)
{
    Ref* ref = static_cast<Ref*>(handle);
    DoubleLog().push_back("CloseNamedSection " + ref->section->name);
    Release(ref->section);
    delete ref;
}
