/*
 * Exits with ViewValue's result, which is 4 through ModelValue.
 */
#include "view/View.h"

int main() {
    return ViewValue();
}
