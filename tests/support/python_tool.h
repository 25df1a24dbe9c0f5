#pragma once
// Runs a Python program with Debian's python3 (fixture generators and
// readers that check our files with Python's struct), for tests.
#include <cstdio>
#include <string>
#include <vector>

// The standard output of `script` run with the arguments (each passed as
// one word, quoted for the shell).
inline std::string python_output(const std::string& script, const std::vector<std::string>& args)
{
    std::string command = "/usr/bin/python3 -";
    for (const std::string& a : args) {
        command += " '";
        for (char c : a)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    command += " <<'EOF'\n" + script + "EOF\n";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe))
            out += buf;
        pclose(pipe);
    }
    return out;
}
