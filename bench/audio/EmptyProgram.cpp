// What any C++ program takes to start and end: the floor of a start-up.
int main() {}
