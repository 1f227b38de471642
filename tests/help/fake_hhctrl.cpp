// A stand-in help runtime of a given file version that records every request it gets.
#include <cstdint>
#include <string>
#include <vector>

// Exported with C linkage, so dlsym finds these symbols by their plain names.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Call
{
    bool Owner;
    std::string File;
    unsigned Command;
    std::uintptr_t Data;
};

// Created on first use and shared by every exported function.
std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}

} // namespace

// A null owner is recorded as false and a null file as an empty string; no window is ever
// returned.
FAKE_EXPORT void* HtmlHelpA(void* owner, const char* file, unsigned command, std::uintptr_t data)
{
    Calls().push_back({owner != nullptr, file ? file : "", command, data});
    return nullptr;
}

// Major in the high 16 bits and minor in the low ones, so 5 and 0 give 0x00050000.
FAKE_EXPORT void HtmlHelpFileVersion(std::uint32_t* ms, std::uint32_t* ls)
{
    *ms = std::uint32_t(FAKE_MAJOR) << 16 | std::uint32_t(FAKE_MINOR);
    *ls = 0x00010002;
}

FAKE_EXPORT int FakeCallCount()
{
    return int(Calls().size());
}

// index must be below FakeCallCount(), since at() throws otherwise; the file pointer stays tied to
// the recorded string.
FAKE_EXPORT void FakeCall(int index, int* owner, const char** file, unsigned* command, std::uintptr_t* data)
{
    const Call& call = Calls().at(std::size_t(index));
    *owner = call.Owner;
    *file = call.File.c_str();
    *command = call.Command;
    *data = call.Data;
}

FAKE_EXPORT void FakeReset()
{
    Calls().clear();
}
