#pragma once
// The system's reason for a failed call, in the program's language: our own words for the
// errors a listing or a change meets, the C library's description and the number for others.

#include <string>

namespace velmor {

std::string SystemErrorText(int errorNumber);

}  // namespace velmor
