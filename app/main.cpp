#include "ProgramEntry.h"

int main(int argc, char **argv)
{
    return perennia::RunPerennia(argc, argv);
}
