#pragma once

#include <cstdint>
#include <string>

namespace VodizIva {
class Stream;

// Checked reads shared by the style records: false on a short record or an oversized length.
namespace styleio {
bool readText(Stream& s, std::string& out);
bool readFlag(Stream& s, bool& out);
bool readU8(Stream& s, unsigned char& out);
bool readColor(Stream& s, uint32_t& out);
void writeFlag(Stream& s, bool v);
}  // namespace styleio
}  // namespace VodizIva
