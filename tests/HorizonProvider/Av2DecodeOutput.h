#pragma once

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// What av2_canmatrix_decode.py prints: rows "<frame index>|<field>|<values>..."
// and a last line "END <frames read>".
struct Av2DecodeOutput
{
    long lEnd = -1;  // the count of the END line; -1 when it is missing
    std::vector<std::vector<std::string>> vecRows;  // every other line, split at '|'
};

inline Av2DecodeOutput ParseAv2DecodeOutput(const std::string& strOut)
{
    Av2DecodeOutput out;
    std::istringstream in(strOut);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("END ", 0) == 0)
        {
            out.lEnd = std::strtol(line.c_str() + 4, nullptr, 10);
            continue;
        }
        std::vector<std::string> parts;
        std::istringstream fields(line);
        std::string part;
        while (std::getline(fields, part, '|'))
            parts.push_back(part);
        out.vecRows.push_back(std::move(parts));
    }
    return out;
}

// Of each decoded frame, by frame index: its message name and, where it has
// one, the raw value of its "Offset" signal.
struct Av2FrameFields
{
    std::map<size_t, std::string> names;
    std::map<size_t, long> offsets;
};

inline Av2FrameFields Av2NamesAndOffsets(const Av2DecodeOutput& out)
{
    Av2FrameFields fields;
    for (const std::vector<std::string>& parts : out.vecRows)
    {
        if (parts.size() < 3)
            continue;
        const size_t index = std::strtoul(parts[0].c_str(), nullptr, 10);
        if (parts[1] == "@")
            fields.names[index] = parts[2];
        else if (parts[1] == "Offset" && parts.size() >= 4)
            fields.offsets[index] = std::strtol(parts[2].c_str(), nullptr, 10);
    }
    return fields;
}
