// Levelled diagnostics on standard error with suppression of recently written warnings and
// errors; used by the repository model library.
#pragma once

inline constexpr int LOGMSG_WARNING = 1; // "Warning: ", remembered
inline constexpr int LOGMSG_ERROR = 2;   // "Error: ", remembered
inline constexpr int LOGMSG_DEBUG = 4;   // "DEBUG: ", only while the debug switch is 1
inline constexpr int LOGMSG_INFO = 8;    // "Info: " between two star lines

// Formats `msg` printf-style (cut at 1023 characters) and writes it to standard error at
// `level`. Nothing is written when the first 256 characters equal one of the last 20 warnings
// and errors written, nor for an unknown level. Safe to call from several threads.
void logmsg(int level, const char* msg, ...) __attribute__((format(printf, 2, 3)));

// Sets the debug switch; debug messages are written only while it is 1.
void log_debug_set(int value);
