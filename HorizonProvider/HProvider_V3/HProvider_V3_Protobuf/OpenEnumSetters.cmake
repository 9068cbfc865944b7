# cmake -DHEADER=<adasis_v3.pb.h> -P OpenEnumSetters.cmake
#
# Drops the "value is declared" assertion from every enumeration setter of the
# generated header, so that set_m_e...(v) stores v in every build type, as
# the setters of optimised builds do. Parsing is untouched: an undeclared
# number received still goes to the unknown fields.
if(NOT HEADER)
  message(FATAL_ERROR "OpenEnumSetters.cmake: HEADER not given")
endif()
file(READ "${HEADER}" text)
string(REGEX REPLACE "\n  assert\\(::adasis_v3::v3_e[A-Za-z0-9_]+_IsValid\\(value\\)\\);" "" open "${text}")
file(WRITE "${HEADER}" "${open}")
