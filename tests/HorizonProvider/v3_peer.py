"""An ADASIS v3 receiver for the provider tests: SUB on 127.0.0.1:7755, PUB
on 127.0.0.1:7766. Writes one line per envelope received, the counter and
the type first:
  counter 4 first last id parent         path control
  counter 2 119 length points            route places
  counter 2 121 points                   route points
  counter 2 49                           vehicle position
  counter 0 path offset lane             position
  counter 3 offset offset ...            profile control
  counter 1 instance                     profile
Every profile value is decoded by its type. After the first Position it asks
for a retransmission (repeatedly, until a path control with another path id
arrives), then stops; with "keep" it goes on recording until it has heard
nothing for 3 s. Arguments: the directory of adasis_v3_pb2, the output file,
the ready file, the seconds to run at most, optionally "keep". The ready file
is written once both sockets are set up; "<ready>.done" once the receiver
has stopped.

With --decode first: the directory of adasis_v3_pb2, a file of envelopes
(each a 4-byte little-endian length and the envelope's bytes) and the output
file, which gets one line per profile message ("profile <group> <final>
<types...>") and the number of profile entries by type ("type <t> <count>");
exits with 1 and the reason on standard error at the first fault."""
import struct
import sys
import time

DECODE = sys.argv[1] == "--decode"
if DECODE:
    sys.argv.pop(1)
sys.path.insert(0, sys.argv[1])
import adasis_v3_pb2 as v3  # noqa: E402

# The value message of each profile type the provider sends.
VALUES = {
    3: v3.v3_LaneModelValue,
    4: v3.v3_LaneConnectivityValue,
    5: v3.v3_LinearObjectDefinitionValue,
    6: v3.v3_LanesGeometryProfileValue,
    10: v3.v3_BooleanProfileValue,
    12: v3.v3_UInt32ProfileValue,
    14: v3.v3_FormOfWayProfileValue,
    18: v3.v3_BooleanProfileValue,
    19: v3.v3_BooleanProfileValue,
    21: v3.v3_OffsetFloatProfileValue,
    22: v3.v3_OffsetFloatProfileValue,
    24: v3.v3_BooleanProfileValue,
    35: v3.v3_LocationObject,
    120: v3.v3_RouteLanesProfileValue,
}
# Count field -> repeated field it counts, per value message.
COUNTS = {
    "v3_LaneModelValue": [("m_iLaneInfoArrayNum", "m_vLaneInfos")],
    "v3_LaneConnectivityValue": [("m_iConnectivityPairArrayNum", "m_vConnectivityPairs")],
    "v3_LinearObjectDefinitionValue": [("m_iLinearObjectArrayNum", "m_vLinearObjects")],
    "v3_LanesGeometryProfileValue": [("m_iGeometrieArrayNum", "m_vGeometries")],
    "v3_OffsetFloatProfileValue": [("m_iEntrieArrayNum", "m_vEntries")],
    "v3_RouteLanesProfileValue": [("m_iLanesNum", "m_vLanes")],
}


def decode_profiles(pm):
    """The entries' types and values of a profile message; raises
    ValueError on a value that does not decode as its type, a wrong byte
    count or count field, or a geometry naming a line the message did not
    announce."""
    if pm.m_iProfileArrayNum != len(pm.m_vProfiles):
        raise ValueError("profile count %d for %d entries" % (pm.m_iProfileArrayNum, len(pm.m_vProfiles)))
    decoded = []
    for entry in pm.m_vProfiles:
        if entry.m_eType not in VALUES:
            raise ValueError("unexpected profile type %d" % entry.m_eType)
        if entry.m_stProfileValueBufferSize != len(entry.m_stProfileValueBuffer):
            raise ValueError("type %d: byte count %d for %d bytes" % (
                entry.m_eType, entry.m_stProfileValueBufferSize, len(entry.m_stProfileValueBuffer)))
        if entry.m_iLaneNumberArrayNum != len(entry.m_vLaneNumbers):
            raise ValueError("type %d: lane count" % entry.m_eType)
        value = VALUES[entry.m_eType]()
        value.ParseFromString(entry.m_stProfileValueBuffer)
        if value.SerializeToString() != entry.m_stProfileValueBuffer:
            raise ValueError("type %d: the value does not decode as %s" % (entry.m_eType, type(value).__name__))
        for count, repeated in COUNTS.get(type(value).__name__, []):
            if getattr(value, count) != len(getattr(value, repeated)):
                raise ValueError("type %d: %s" % (entry.m_eType, count))
        decoded.append((entry, value))
    announced = set()
    for entry, value in decoded:
        if entry.m_eType == 5:
            announced.update(o.m_iId for o in value.m_vLinearObjects)
    for entry, value in decoded:
        if entry.m_eType == 6:
            for geometry in value.m_vGeometries:
                if geometry.m_iIdLine not in announced:
                    raise ValueError("geometry of line %d not announced" % geometry.m_iIdLine)
                if geometry.m_Geometry.m_iPointNum != len(geometry.m_Geometry.m_vPoints):
                    raise ValueError("line %d: point count" % geometry.m_iIdLine)
    return decoded


if DECODE:
    counts = {}
    with open(sys.argv[2], "rb") as f, open(sys.argv[3], "w") as out:
        data = f.read()
        pos = 0
        while pos < len(data):
            (size,) = struct.unpack_from("<I", data, pos)
            env = v3.v3_MessageOnBus()
            env.ParseFromString(data[pos + 4:pos + 4 + size])
            pos += 4 + size
            if env.m_eMessageType != 1:
                continue
            pm = v3.v3_ProfileMessage()
            pm.ParseFromString(env.m_MessageBuffer)
            try:
                decoded = decode_profiles(pm)
            except ValueError as error:
                sys.stderr.write("group %d: %s\n" % (pm.m_vProfiles[0].m_iInstanceId, error))
                sys.exit(1)
            finals = set(e.m_bEndOffsetFinal for e, _ in decoded)
            groups = set(e.m_iInstanceId for e, _ in decoded)
            if len(finals) != 1 or len(groups) != 1:
                sys.stderr.write("a profile message mixes groups or final flags\n")
                sys.exit(1)
            out.write("profile %d %d %s\n" % (groups.pop(), int(finals.pop()),
                                              " ".join(str(e.m_eType) for e, _ in decoded)))
            for e, _ in decoded:
                counts[e.m_eType] = counts.get(e.m_eType, 0) + 1
        for t in sorted(counts):
            out.write("type %d %d\n" % (t, counts[t]))
    sys.exit(0)

import zmq  # noqa: E402

out_path, ready_path, seconds = sys.argv[2], sys.argv[3], float(sys.argv[4])
keep = len(sys.argv) > 5 and sys.argv[5] == "keep"
ctx = zmq.Context()
sub = ctx.socket(zmq.SUB)
sub.setsockopt(zmq.SUBSCRIBE, b"")
sub.connect("tcp://127.0.0.1:7755")
pub = ctx.socket(zmq.PUB)
pub.bind("tcp://127.0.0.1:7766")
open(ready_path, "w").close()


def request():
    msg = v3.v3_ProfileMessage()
    entry = msg.m_vProfiles.add()
    entry.m_bIsRetransmission = True
    msg.m_iProfileArrayNum = 1
    env = v3.v3_MessageOnBus()
    env.m_eMessageType = 1
    env.m_MessageBuffer = msg.SerializeToString()
    env.m_iMessageBufferSize = len(env.m_MessageBuffer)
    pub.send(env.SerializeToString())


first_path = None
asked = False
done = False
deadline = time.time() + seconds
last_heard = None
with open(out_path, "w") as out:
    while time.time() < deadline:
        if sub.poll(100) == 0:
            if keep and last_heard is not None and time.time() - last_heard > 3:
                break
            continue
        last_heard = time.time()
        env = v3.v3_MessageOnBus()
        env.ParseFromString(sub.recv())
        line = "%d %d" % (env.m_iCyclicCounter, env.m_eMessageType)
        assert env.m_iMessageBufferSize == len(env.m_MessageBuffer)
        if env.m_eMessageType == 4:
            pc = v3.v3_PathControlMessage()
            pc.ParseFromString(env.m_MessageBuffer)
            line += " %d %d %d %d" % (pc.m_iIdFirst, pc.m_iIdLast, pc.m_vValues[0].m_iID, pc.m_vValues[0].m_iParentId)
            if first_path is None:
                first_path = pc.m_iIdFirst
            elif pc.m_iIdFirst != first_path:
                done = True
        elif env.m_eMessageType == 2:
            gd = v3.v3_GlobalDataMessage()
            gd.ParseFromString(env.m_MessageBuffer)
            line += " %d" % gd.m_vDatas[0].m_eType
            if gd.m_vDatas[0].m_eType == 119:
                value = v3.v3_RouteResultProfileValue()
                value.ParseFromString(gd.m_vDatas[0].m_stProfileValueBuffer)
                line += " %d %d" % (value.m_iWholeRouteLength, value.m_iPointNum)
            elif gd.m_vDatas[0].m_eType == 121:
                value = v3.v3_ShowRouteResult()
                value.ParseFromString(gd.m_vDatas[0].m_stProfileValueBuffer)
                assert value.m_iPointNum == len(value.m_vPoints)
                line += " %d" % value.m_iPointNum
        elif env.m_eMessageType == 0:
            pm = v3.v3_PositionMessage()
            pm.ParseFromString(env.m_MessageBuffer)
            pos = pm.m_vPositions[0]
            line += " %d %d %d" % (pos.m_iPathId, pos.m_iOffset, pos.m_iCurrentLane)
        elif env.m_eMessageType == 3:
            pc = v3.v3_ProfileControlMessage()
            pc.ParseFromString(env.m_MessageBuffer)
            assert pc.m_iValueArrayNum == len(pc.m_vValues)
            line += "".join(" %d" % value.m_iOffset for value in pc.m_vValues)
        elif env.m_eMessageType == 1:
            pm = v3.v3_ProfileMessage()
            pm.ParseFromString(env.m_MessageBuffer)
            line += " %d" % pm.m_vProfiles[0].m_iInstanceId
            decode_profiles(pm)
        out.write(line + "\n")
        out.flush()
        if env.m_eMessageType == 0 and not done:
            request()
            asked = True
        if done and not keep:
            break
open(ready_path + ".done", "w").close()
