// Placeholder until the demo window lands.
int main() { return 0; }
