"""Listens to the program's ADASIS v3 messages for the journey test.

Arguments: the directory of adasis_v3_pb2, the capture file, the summary
file, the ready file, the stop file, the seconds to listen at most.

SUB on 127.0.0.1:7755. Every envelope is appended to the capture file as a
4-byte little-endian length and its bytes. The summary gets one line per
envelope, "<arrival time> <message type> ...", decoded with the protobuf
classes: a position adds its path id and offset, a path control its first
and last path id, a global data message its datum's type and, for the
route to show (121), the number of its points; a message that does not
decode gives "<time> error <reason>". The ready file is written once the
socket is set up; listening ends when the stop file appears or the time is
up."""
import os
import struct
import sys
import time

sys.path.insert(0, sys.argv[1])
import adasis_v3_pb2 as v3  # noqa: E402
import zmq  # noqa: E402

capture_path, summary_path, ready_path, stop_path = sys.argv[2:6]
deadline = time.time() + float(sys.argv[6])

# The inner message of each envelope type, with its count field and the
# repeated field it counts.
MESSAGES = {
    0: (v3.v3_PositionMessage, "m_iPositionArrayNum", "m_vPositions"),
    1: (v3.v3_ProfileMessage, "m_iProfileArrayNum", "m_vProfiles"),
    2: (v3.v3_GlobalDataMessage, "m_iDataArrayNum", "m_vDatas"),
    3: (v3.v3_ProfileControlMessage, "m_iValueArrayNum", "m_vValues"),
    4: (v3.v3_PathControlMessage, "m_iValueArrayNum", "m_vValues"),
}


def describe(data):
    env = v3.v3_MessageOnBus()
    env.ParseFromString(data)
    if env.m_iMessageBufferSize != len(env.m_MessageBuffer):
        raise ValueError("envelope size %d for %d bytes" % (env.m_iMessageBufferSize, len(env.m_MessageBuffer)))
    if env.m_eMessageType not in MESSAGES:
        raise ValueError("message type %d" % env.m_eMessageType)
    cls, count, repeated = MESSAGES[env.m_eMessageType]
    msg = cls()
    msg.ParseFromString(env.m_MessageBuffer)
    if msg.SerializeToString() != env.m_MessageBuffer:
        raise ValueError("type %d does not decode as %s" % (env.m_eMessageType, cls.__name__))
    if hasattr(msg, count) and getattr(msg, count) != len(getattr(msg, repeated)):
        raise ValueError("type %d: %s" % (env.m_eMessageType, count))
    line = "%d" % env.m_eMessageType
    if env.m_eMessageType == 0:
        pos = msg.m_vPositions[0]
        line += " %d %d" % (pos.m_iPathId, pos.m_iOffset)
    elif env.m_eMessageType == 4:
        line += " %d %d" % (msg.m_iIdFirst, msg.m_iIdLast)
    elif env.m_eMessageType == 2:
        datum = msg.m_vDatas[0]
        line += " %d" % datum.m_eType
        if datum.m_eType == 121:
            shown = v3.v3_ShowRouteResult()
            shown.ParseFromString(datum.m_stProfileValueBuffer)
            line += " %d" % len(shown.m_vPoints)
    return line


ctx = zmq.Context()
sub = ctx.socket(zmq.SUB)
sub.setsockopt(zmq.SUBSCRIBE, b"")
sub.connect("tcp://127.0.0.1:7755")
open(ready_path, "w").close()
with open(capture_path, "wb") as capture, open(summary_path, "w") as summary:
    while time.time() < deadline and not os.path.exists(stop_path):
        if sub.poll(100) == 0:
            continue
        data = sub.recv()
        now = time.time()
        capture.write(struct.pack("<I", len(data)) + data)
        try:
            summary.write("%.3f %s\n" % (now, describe(data)))
        except Exception as error:  # noqa: BLE001 - every fault is reported
            summary.write("%.3f error %s\n" % (now, str(error).replace("\n", " ")))
sub.close(0)
ctx.term()
