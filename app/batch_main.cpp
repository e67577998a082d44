// Stub: the batch front end is built by the files work.
int main() { return 1; }
