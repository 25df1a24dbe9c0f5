#pragma once
// Files read back by Python, as another program finds them: a section of
// the settings file as configparser reads it (no interpolation, case kept,
// duplicates refused).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/projset.h"
#include "model/settings.h"
#include "tests/support/temp_dir.h"

// Runs a Python script (/usr/bin/python3) with the arguments and an output
// file as its last argument, into which it writes "key<TAB>value" lines;
// returns them as a map.
inline std::map<std::string, std::string> python_key_values(const std::string& script_text,
                                                             const std::vector<std::string>& args)
{
    TempDir tmp;
    std::string script = tmp.file("read.py"), out = tmp.file("out.txt");
    std::ofstream(script) << script_text;
    std::string command = "/usr/bin/python3 '" + script + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " '" + out + "'";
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

// SETTINGS.G80 as another program reads it: Python's struct over the
// 290-byte records (a 30-byte key and a 260-byte value, NUL-padded).
inline std::map<std::string, std::string> project_settings_by_python()
{
    return python_key_values("import struct, sys\n"
                             "data = open(sys.argv[1], 'rb').read()\n"
                             "assert len(data) % 290 == 0\n"
                             "with open(sys.argv[2], 'w') as o:\n"
                             "    for k, v in struct.iter_unpack('<30s260s', data):\n"
                             "        o.write(k.split(b'\\0')[0].decode() + '\\t' + v.split(b'\\0')[0].decode() + '\\n')\n",
                             {project_file_path(PRJSET_FILE)});
}

inline std::map<std::string, std::string> configparser_section(const std::string& section)
{
    return python_key_values("import configparser, sys\n"
                             "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
                             "p.optionxform = str\n"
                             "with open(sys.argv[1], encoding='cp1252') as f:\n"
                             "    p.read_file(f)\n"
                             "with open(sys.argv[3], 'w') as o:\n"
                             "    for k, v in p[sys.argv[2]].items():\n"
                             "        o.write(k + '\\t' + v + '\\n')\n",
                             {ini_file_path(), section});
}
