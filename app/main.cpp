// Vantrel: roof measuring and material estimating.
#include <cstdio>

#include "platform/paths.h"

int main(int argc, char** argv)
{
    std::string home = program_dir();
    if (home.empty()) {
        std::fprintf(stderr, "Vantrel: cannot create the program directory\n");
        return 1;
    }
    std::printf("Vantrel program directory: %s\n", home.c_str());
    return 0;
}
