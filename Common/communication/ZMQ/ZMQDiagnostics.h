#pragma once

// Internal to the ZeroMQ classes.

#include <iostream>
#include <string>

namespace ZMQ {
namespace internal {

// Writes one diagnostic line of the ZeroMQ classes.
// TODO(logging): route through the common library's logger once it exists.
inline void LogError(const std::string& text)
{
    std::cerr << "ZMQ: " << text << std::endl;
}

}  // namespace internal
}  // namespace ZMQ
