#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Runs a few lines of Python with GeographicLib (Debian's python3
// geographiclib, the oracle for geodesic values) under /usr/bin/python3:
// `Geodesic` is imported and `a` holds the arguments as floats. Returns
// every number the lines print, in order; empty when Python cannot run.
inline std::vector<double> RunGeographicLib(const std::string& strLines, const std::vector<double>& args)
{
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << "/usr/bin/python3 -c 'import sys\n"
           "from geographiclib.geodesic import Geodesic\n"
           "a = [float(v) for v in sys.argv[1:]]\n"
        << strLines << "'";
    for (double dArg : args)
        cmd << ' ' << dArg;
    std::vector<double> out;
    FILE* pPipe = popen(cmd.str().c_str(), "r");
    if (pPipe == nullptr)
        return out;
    double dValue = 0;
    while (std::fscanf(pPipe, "%lf", &dValue) == 1)
        out.push_back(dValue);
    pclose(pPipe);
    return out;
}

}  // namespace testsupport
