"""Shortest path lengths on an exported road graph, for the route tests.

Usage: rc_dijkstra.py EDGES QUERIES
EDGES: one directed edge a line, "from to weight" (metres or seconds).
QUERIES: "source target" a line. Prints one length a query line, to the
micro-unit ("inf" without a path).
"""
import sys

import networkx


def main():
    graph = networkx.DiGraph()
    with open(sys.argv[1]) as edges:
        for line in edges:
            a, b, w = line.split()
            graph.add_edge(a, b, weight=float(w))
    with open(sys.argv[2]) as queries:
        for line in queries:
            s, t = line.split()
            try:
                print("%.6f" % networkx.dijkstra_path_length(graph, s, t))
            except (networkx.NetworkXNoPath, networkx.NodeNotFound):
                print("inf")


if __name__ == "__main__":
    main()
