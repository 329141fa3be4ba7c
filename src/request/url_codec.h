// The URL codec of request values. The returned texts are new, taken with malloc; the caller
// owns them and releases them with free. They are null only when memory runs out; a null `str`
// counts as "".
#pragma once

// '+' becomes a blank, '%' and the two characters after it one byte (the characters are not
// checked for being hexadecimal digits); a '%' without two characters after it is dropped.
char* url_decode(const char* str);
// A name as links write it (escape::appendRequestValue): '%' and two hexadecimal digits become
// one byte; everything else, '+' and any other '%' included, is copied.
char* url_decode_name(const char* str);
// ASCII letters, digits and "-._~" stay, a blank becomes '+', every other byte "%xx".
char* url_encode(const char* str);
// The value of a hexadecimal digit; another character gives its lower-case code - 'a' + 10.
char from_hex(char ch);
// The lower-case hexadecimal digit of the low four bits of `code`.
char to_hex(char code);
