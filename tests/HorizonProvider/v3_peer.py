"""An ADASIS v3 receiver for the provider tests: SUB on 127.0.0.1:7755, PUB
on 127.0.0.1:7766. Writes one line per envelope received; after the first
Position it asks for a retransmission (repeatedly, until a path control with
another path id arrives). Arguments: the directory of adasis_v3_pb2, the
output file, the ready file, the seconds to run."""
import sys
import time

import zmq

sys.path.insert(0, sys.argv[1])
import adasis_v3_pb2 as v3  # noqa: E402

out_path, ready_path, seconds = sys.argv[2], sys.argv[3], float(sys.argv[4])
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
with open(out_path, "w") as out:
    while time.time() < deadline:
        if sub.poll(100) == 0:
            continue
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
        elif env.m_eMessageType == 1:
            pm = v3.v3_ProfileMessage()
            pm.ParseFromString(env.m_MessageBuffer)
            line += " %d" % pm.m_vProfiles[0].m_iInstanceId
        out.write(line + "\n")
        out.flush()
        if env.m_eMessageType == 0 and not done:
            request()
            asked = True
        if done:
            break
