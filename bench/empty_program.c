/* The start-up figure's yardstick: a C program that does nothing, linked the default way. */
int main(void) { return 0; }
