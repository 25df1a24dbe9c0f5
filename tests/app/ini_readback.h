#pragma once
// A section of the settings file as Python's configparser reads it (no
// interpolation, case kept, duplicates refused): what another program
// finds in the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "model/settings.h"
#include "tests/support/temp_dir.h"

inline std::map<std::string, std::string> configparser_section(const std::string& section)
{
    TempDir tmp;
    std::string script = tmp.file("read.py"), out = tmp.file("out.txt");
    std::ofstream(script) << "import configparser, sys\n"
                             "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
                             "p.optionxform = str\n"
                             "with open(sys.argv[1], encoding='cp1252') as f:\n"
                             "    p.read_file(f)\n"
                             "with open(sys.argv[3], 'w') as o:\n"
                             "    for k, v in p[sys.argv[2]].items():\n"
                             "        o.write(k + '\\t' + v + '\\n')\n";
    std::string command =
        "/usr/bin/python3 '" + script + "' '" + ini_file_path() + "' '" + section + "' '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> m;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t tab = line.find('\t');
        m[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
    }
    return m;
}
