"""Prints every key of an INI file as group/key=value, in file order, read by
Python's configparser (an INI reader independent of Qt)."""
import configparser
import sys

parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str  # keep the keys' case
with open(sys.argv[1], encoding="utf-8") as f:
    parser.read_file(f)
for section in parser.sections():
    for key, value in parser.items(section):
        print(f"{section}/{key}={value}")
