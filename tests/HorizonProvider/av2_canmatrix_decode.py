"""Decodes CAN frames with canmatrix and a DBC file.

Input: a file with one frame a line, "<identifier> <16 hex digits>".
Output: for frame i, a line "i|@|<message name>" and one line per signal
canmatrix decodes, "i|<signal>|<raw value>|<physical value>|<value name>"
(the value name is the physical value when the DBC file names no value).
A last line "END <frames>" tells that every frame was read."""
import sys

import canmatrix
import canmatrix.formats


def main(dbc_path, frames_path):
    db = canmatrix.formats.loadp_flat(dbc_path)
    count = 0
    with open(frames_path) as frames:
        for index, line in enumerate(frames):
            ident, data = line.split()
            frame = db.frame_by_id(canmatrix.ArbitrationId(int(ident)))
            if frame is None:
                print("%d|@|?" % index)
                count += 1
                continue
            print("%d|@|%s" % (index, frame.name))
            for name, decoded in frame.decode(bytearray.fromhex(data)).items():
                print("%d|%s|%d|%s|%s" % (index, name, int(decoded.raw_value),
                                          decoded.phys_value, decoded.named_value))
            count += 1
    print("END %d" % count)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
