// Returns a constant 4 without including or calling anything else.
int OddValue() {
    return 4;
}
