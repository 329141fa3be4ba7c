// Texts cut to what the 4096-byte buffers of file names and statements hold.
#pragma once

#include "database.h"

#include <string>

// `text` cut to the 4095 characters that a 4096-byte buffer holds.
inline std::string cutToBuffer(std::string text) {
    if (text.size() > DB_BUFFER_SIZE - 1) text.resize(DB_BUFFER_SIZE - 1);
    return text;
}
