/* The process floor of the benchmarks: the smallest CGI program, a header and one line. */
#include <stdio.h>

int main(void) {
    fputs("Content-Type: text/html;charset=utf-8\n\nhello\n", stdout);
    return 0;
}
