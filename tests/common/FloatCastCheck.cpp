// Converts the number given to an int: under the sanitizers a number out of
// int's range must be reported, or out-of-range conversions go unnoticed.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const double value = std::strtod(argc > 1 ? argv[1] : "0", nullptr);
    std::printf("%d\n", int(value));
    return 0;
}
