// setup/main.cpp: the setup utility's entry point.
int main() { return 0; }
