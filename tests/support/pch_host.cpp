// The program that compiles the test programs' precompiled toolkit headers; it never runs.
int main() {
    return 0;
}
