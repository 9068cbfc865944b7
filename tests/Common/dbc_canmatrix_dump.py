"""Prints what canmatrix reads from a DBC file, one line per signal, in the
same form as the DBC reader test prints what DBCIterator reads."""
import sys

import canmatrix.formats


def num(value):
    return "%.17g" % float(value)


def main(path):
    db = canmatrix.formats.loadp_flat(path)
    for frame in db.frames:
        ident = frame.arbitration_id.id
        if frame.arbitration_id.extended:
            ident |= 0x80000000
        head = "%s id=%d size=%d from=%s" % (frame.name, ident, frame.size, ",".join(frame.transmitters))
        for sig in frame.signals:
            if sig.multiplex is None:
                mux, mux_value = 0, 0
            elif sig.multiplex == "Multiplexor":
                mux, mux_value = 2, 0
            else:
                mux, mux_value = 1, int(sig.multiplex)
            print("%s | %s start=%d len=%d order=%d sign=%d factor=%s offset=%s min=%s max=%s unit=%s mux=%d/%d to=%s" % (
                head, sig.name, sig.get_startbit(bit_numbering=1), sig.size,
                1 if sig.is_little_endian else 0, 1 if sig.is_signed else 0,
                num(sig.factor), num(sig.offset), num(sig.min), num(sig.max), sig.unit,
                mux, mux_value, ",".join(sorted(sig.receivers))))


if __name__ == "__main__":
    main(sys.argv[1])
