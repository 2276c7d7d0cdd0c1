import "./core-B0S2.js";
console.log("page");
