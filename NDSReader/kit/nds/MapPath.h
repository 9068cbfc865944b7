#pragma once

#include <string>

namespace nds {

// True when strUri is a relative path that stays inside the directory it is
// joined to: not empty, not absolute, no "\\", and every "/"-separated
// component a name (not empty, not "." or ".."). Database uris read from map
// content must pass this before they become file paths.
inline bool IsSafeMapPath(const std::string& strUri)
{
    if (strUri.empty() || strUri.front() == '/' || strUri.find('\\') != std::string::npos)
        return false;
    size_t begin = 0;
    while (begin <= strUri.size())
    {
        size_t end = strUri.find('/', begin);
        if (end == std::string::npos)
            end = strUri.size();
        const std::string component = strUri.substr(begin, end - begin);
        if (component.empty() || component == "." || component == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace nds
