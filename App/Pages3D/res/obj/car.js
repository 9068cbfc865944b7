// Car model description for the scene.
var CAR_MODEL = { obj: "car.obj", mtl: "car.mtl", length: 4.5, width: 1.8, height: 1.4 };
