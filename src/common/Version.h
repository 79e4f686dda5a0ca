#pragma once

// The program's version: the project version of the build (CMakeLists.txt), the one source of
// every place the programs and their package show it.
#ifndef SORINEL_VERSION
#error "SORINEL_VERSION comes from the build"
#endif
inline constexpr const char* kVersion = SORINEL_VERSION;
