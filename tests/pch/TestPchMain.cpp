// The target that builds the test executables' precompiled header once
// (tests/CMakeLists.txt); it runs nothing.
int main()
{
    return 0;
}
