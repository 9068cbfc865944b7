/*
 * Hands the arguments and default engine calls to app::Run, whose result becomes the exit code.
 */
#include "App/AppEntry.h"

int main(int argc, char* argv[])
{
    return app::Run(argc, argv, app::DefaultEngineCalls());
}
