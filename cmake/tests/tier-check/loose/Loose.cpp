// Returns a constant 5 and depends on no header.
int LooseValue() {
    return 5;
}
