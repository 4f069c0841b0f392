// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding) on narrow C buffers.
#pragma once

// (n + 2) / 3 * 4 + 1: encoded length of n bytes plus the terminating zero.
[[nodiscard]] int Base64encode_len(int n);
// Encodes n bytes into out (at least Base64encode_len(n) bytes), zero-terminates it and returns
// the bytes written including the zero.
int Base64encode(char* out, const char* data, int n);
// Buffer size for decoding the leading run of alphabet characters of text, plus a zero byte.
[[nodiscard]] int Base64decode_len(const char* text);
// Decodes the leading run of alphabet characters (the first other character, "=" included, ends
// it) into out (at least Base64decode_len(text) bytes), writes a zero after the decoded bytes and
// returns their count.
[[nodiscard]] int Base64decode(char* out, const char* text);
