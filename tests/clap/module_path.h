#pragma once
// The built modules are named by paths relative to the test program's folder, so the same tests
// find them natively and as Windows programs under wine.
#include <filesystem>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace clap_tests {

inline std::string beside_program(const char* relative) {
#ifdef _WIN32
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    const std::filesystem::path folder = std::filesystem::path(std::wstring(program, length)).parent_path();
#else
    const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
#endif
    return (folder / relative).lexically_normal().make_preferred().string();
}

}  // namespace clap_tests
