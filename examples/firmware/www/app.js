"use strict";
const rooms = document.querySelectorAll("#rooms button");
const status = document.getElementById("status");
async function poll() {
  try {
    const response = await fetch("/readings.json", { cache: "no-store" });
    const readings = await response.json();
    readings.forEach((reading, i) => show[i](reading));
    status.textContent = "live";
  } catch (error) {
    status.textContent = "offline";
  }
  setTimeout(poll, 2000);
}
function showRoom0(reading) {
  document.getElementById("t0").textContent = reading.celsius.toFixed(1);
  document.getElementById("h0").textContent = Math.round(reading.humidity) + "%";
}
function showRoom1(reading) {
  document.getElementById("t1").textContent = reading.celsius.toFixed(1);
  document.getElementById("h1").textContent = Math.round(reading.humidity) + "%";
}
function showRoom2(reading) {
  document.getElementById("t2").textContent = reading.celsius.toFixed(1);
  document.getElementById("h2").textContent = Math.round(reading.humidity) + "%";
}
function showRoom3(reading) {
  document.getElementById("t3").textContent = reading.celsius.toFixed(1);
  document.getElementById("h3").textContent = Math.round(reading.humidity) + "%";
}
function showRoom4(reading) {
  document.getElementById("t4").textContent = reading.celsius.toFixed(1);
  document.getElementById("h4").textContent = Math.round(reading.humidity) + "%";
}
function showRoom5(reading) {
  document.getElementById("t5").textContent = reading.celsius.toFixed(1);
  document.getElementById("h5").textContent = Math.round(reading.humidity) + "%";
}
function showRoom6(reading) {
  document.getElementById("t6").textContent = reading.celsius.toFixed(1);
  document.getElementById("h6").textContent = Math.round(reading.humidity) + "%";
}
function showRoom7(reading) {
  document.getElementById("t7").textContent = reading.celsius.toFixed(1);
  document.getElementById("h7").textContent = Math.round(reading.humidity) + "%";
}
function showRoom8(reading) {
  document.getElementById("t8").textContent = reading.celsius.toFixed(1);
  document.getElementById("h8").textContent = Math.round(reading.humidity) + "%";
}
function showRoom9(reading) {
  document.getElementById("t9").textContent = reading.celsius.toFixed(1);
  document.getElementById("h9").textContent = Math.round(reading.humidity) + "%";
}
function showRoom10(reading) {
  document.getElementById("t10").textContent = reading.celsius.toFixed(1);
  document.getElementById("h10").textContent = Math.round(reading.humidity) + "%";
}
function showRoom11(reading) {
  document.getElementById("t11").textContent = reading.celsius.toFixed(1);
  document.getElementById("h11").textContent = Math.round(reading.humidity) + "%";
}
function showRoom12(reading) {
  document.getElementById("t12").textContent = reading.celsius.toFixed(1);
  document.getElementById("h12").textContent = Math.round(reading.humidity) + "%";
}
function showRoom13(reading) {
  document.getElementById("t13").textContent = reading.celsius.toFixed(1);
  document.getElementById("h13").textContent = Math.round(reading.humidity) + "%";
}
function showRoom14(reading) {
  document.getElementById("t14").textContent = reading.celsius.toFixed(1);
  document.getElementById("h14").textContent = Math.round(reading.humidity) + "%";
}
function showRoom15(reading) {
  document.getElementById("t15").textContent = reading.celsius.toFixed(1);
  document.getElementById("h15").textContent = Math.round(reading.humidity) + "%";
}
function showRoom16(reading) {
  document.getElementById("t16").textContent = reading.celsius.toFixed(1);
  document.getElementById("h16").textContent = Math.round(reading.humidity) + "%";
}
function showRoom17(reading) {
  document.getElementById("t17").textContent = reading.celsius.toFixed(1);
  document.getElementById("h17").textContent = Math.round(reading.humidity) + "%";
}
function showRoom18(reading) {
  document.getElementById("t18").textContent = reading.celsius.toFixed(1);
  document.getElementById("h18").textContent = Math.round(reading.humidity) + "%";
}
function showRoom19(reading) {
  document.getElementById("t19").textContent = reading.celsius.toFixed(1);
  document.getElementById("h19").textContent = Math.round(reading.humidity) + "%";
}
function showRoom20(reading) {
  document.getElementById("t20").textContent = reading.celsius.toFixed(1);
  document.getElementById("h20").textContent = Math.round(reading.humidity) + "%";
}
function showRoom21(reading) {
  document.getElementById("t21").textContent = reading.celsius.toFixed(1);
  document.getElementById("h21").textContent = Math.round(reading.humidity) + "%";
}
function showRoom22(reading) {
  document.getElementById("t22").textContent = reading.celsius.toFixed(1);
  document.getElementById("h22").textContent = Math.round(reading.humidity) + "%";
}
function showRoom23(reading) {
  document.getElementById("t23").textContent = reading.celsius.toFixed(1);
  document.getElementById("h23").textContent = Math.round(reading.humidity) + "%";
}
function showRoom24(reading) {
  document.getElementById("t24").textContent = reading.celsius.toFixed(1);
  document.getElementById("h24").textContent = Math.round(reading.humidity) + "%";
}
function showRoom25(reading) {
  document.getElementById("t25").textContent = reading.celsius.toFixed(1);
  document.getElementById("h25").textContent = Math.round(reading.humidity) + "%";
}
function showRoom26(reading) {
  document.getElementById("t26").textContent = reading.celsius.toFixed(1);
  document.getElementById("h26").textContent = Math.round(reading.humidity) + "%";
}
function showRoom27(reading) {
  document.getElementById("t27").textContent = reading.celsius.toFixed(1);
  document.getElementById("h27").textContent = Math.round(reading.humidity) + "%";
}
function showRoom28(reading) {
  document.getElementById("t28").textContent = reading.celsius.toFixed(1);
  document.getElementById("h28").textContent = Math.round(reading.humidity) + "%";
}
function showRoom29(reading) {
  document.getElementById("t29").textContent = reading.celsius.toFixed(1);
  document.getElementById("h29").textContent = Math.round(reading.humidity) + "%";
}
function showRoom30(reading) {
  document.getElementById("t30").textContent = reading.celsius.toFixed(1);
  document.getElementById("h30").textContent = Math.round(reading.humidity) + "%";
}
function showRoom31(reading) {
  document.getElementById("t31").textContent = reading.celsius.toFixed(1);
  document.getElementById("h31").textContent = Math.round(reading.humidity) + "%";
}
function showRoom32(reading) {
  document.getElementById("t32").textContent = reading.celsius.toFixed(1);
  document.getElementById("h32").textContent = Math.round(reading.humidity) + "%";
}
function showRoom33(reading) {
  document.getElementById("t33").textContent = reading.celsius.toFixed(1);
  document.getElementById("h33").textContent = Math.round(reading.humidity) + "%";
}
function showRoom34(reading) {
  document.getElementById("t34").textContent = reading.celsius.toFixed(1);
  document.getElementById("h34").textContent = Math.round(reading.humidity) + "%";
}
function showRoom35(reading) {
  document.getElementById("t35").textContent = reading.celsius.toFixed(1);
  document.getElementById("h35").textContent = Math.round(reading.humidity) + "%";
}
function showRoom36(reading) {
  document.getElementById("t36").textContent = reading.celsius.toFixed(1);
  document.getElementById("h36").textContent = Math.round(reading.humidity) + "%";
}
function showRoom37(reading) {
  document.getElementById("t37").textContent = reading.celsius.toFixed(1);
  document.getElementById("h37").textContent = Math.round(reading.humidity) + "%";
}
function showRoom38(reading) {
  document.getElementById("t38").textContent = reading.celsius.toFixed(1);
  document.getElementById("h38").textContent = Math.round(reading.humidity) + "%";
}
function showRoom39(reading) {
  document.getElementById("t39").textContent = reading.celsius.toFixed(1);
  document.getElementById("h39").textContent = Math.round(reading.humidity) + "%";
}
function showRoom40(reading) {
  document.getElementById("t40").textContent = reading.celsius.toFixed(1);
  document.getElementById("h40").textContent = Math.round(reading.humidity) + "%";
}
function showRoom41(reading) {
  document.getElementById("t41").textContent = reading.celsius.toFixed(1);
  document.getElementById("h41").textContent = Math.round(reading.humidity) + "%";
}
function showRoom42(reading) {
  document.getElementById("t42").textContent = reading.celsius.toFixed(1);
  document.getElementById("h42").textContent = Math.round(reading.humidity) + "%";
}
function showRoom43(reading) {
  document.getElementById("t43").textContent = reading.celsius.toFixed(1);
  document.getElementById("h43").textContent = Math.round(reading.humidity) + "%";
}
function showRoom44(reading) {
  document.getElementById("t44").textContent = reading.celsius.toFixed(1);
  document.getElementById("h44").textContent = Math.round(reading.humidity) + "%";
}
function showRoom45(reading) {
  document.getElementById("t45").textContent = reading.celsius.toFixed(1);
  document.getElementById("h45").textContent = Math.round(reading.humidity) + "%";
}
function showRoom46(reading) {
  document.getElementById("t46").textContent = reading.celsius.toFixed(1);
  document.getElementById("h46").textContent = Math.round(reading.humidity) + "%";
}
function showRoom47(reading) {
  document.getElementById("t47").textContent = reading.celsius.toFixed(1);
  document.getElementById("h47").textContent = Math.round(reading.humidity) + "%";
}
function showRoom48(reading) {
  document.getElementById("t48").textContent = reading.celsius.toFixed(1);
  document.getElementById("h48").textContent = Math.round(reading.humidity) + "%";
}
function showRoom49(reading) {
  document.getElementById("t49").textContent = reading.celsius.toFixed(1);
  document.getElementById("h49").textContent = Math.round(reading.humidity) + "%";
}
function showRoom50(reading) {
  document.getElementById("t50").textContent = reading.celsius.toFixed(1);
  document.getElementById("h50").textContent = Math.round(reading.humidity) + "%";
}
function showRoom51(reading) {
  document.getElementById("t51").textContent = reading.celsius.toFixed(1);
  document.getElementById("h51").textContent = Math.round(reading.humidity) + "%";
}
function showRoom52(reading) {
  document.getElementById("t52").textContent = reading.celsius.toFixed(1);
  document.getElementById("h52").textContent = Math.round(reading.humidity) + "%";
}
function showRoom53(reading) {
  document.getElementById("t53").textContent = reading.celsius.toFixed(1);
  document.getElementById("h53").textContent = Math.round(reading.humidity) + "%";
}
function showRoom54(reading) {
  document.getElementById("t54").textContent = reading.celsius.toFixed(1);
  document.getElementById("h54").textContent = Math.round(reading.humidity) + "%";
}
function showRoom55(reading) {
  document.getElementById("t55").textContent = reading.celsius.toFixed(1);
  document.getElementById("h55").textContent = Math.round(reading.humidity) + "%";
}
function showRoom56(reading) {
  document.getElementById("t56").textContent = reading.celsius.toFixed(1);
  document.getElementById("h56").textContent = Math.round(reading.humidity) + "%";
}
function showRoom57(reading) {
  document.getElementById("t57").textContent = reading.celsius.toFixed(1);
  document.getElementById("h57").textContent = Math.round(reading.humidity) + "%";
}
function showRoom58(reading) {
  document.getElementById("t58").textContent = reading.celsius.toFixed(1);
  document.getElementById("h58").textContent = Math.round(reading.humidity) + "%";
}
function showRoom59(reading) {
  document.getElementById("t59").textContent = reading.celsius.toFixed(1);
  document.getElementById("h59").textContent = Math.round(reading.humidity) + "%";
}
function showRoom60(reading) {
  document.getElementById("t60").textContent = reading.celsius.toFixed(1);
  document.getElementById("h60").textContent = Math.round(reading.humidity) + "%";
}
function showRoom61(reading) {
  document.getElementById("t61").textContent = reading.celsius.toFixed(1);
  document.getElementById("h61").textContent = Math.round(reading.humidity) + "%";
}
function showRoom62(reading) {
  document.getElementById("t62").textContent = reading.celsius.toFixed(1);
  document.getElementById("h62").textContent = Math.round(reading.humidity) + "%";
}
function showRoom63(reading) {
  document.getElementById("t63").textContent = reading.celsius.toFixed(1);
  document.getElementById("h63").textContent = Math.round(reading.humidity) + "%";
}
function showRoom64(reading) {
  document.getElementById("t64").textContent = reading.celsius.toFixed(1);
  document.getElementById("h64").textContent = Math.round(reading.humidity) + "%";
}
function showRoom65(reading) {
  document.getElementById("t65").textContent = reading.celsius.toFixed(1);
  document.getElementById("h65").textContent = Math.round(reading.humidity) + "%";
}
function showRoom66(reading) {
  document.getElementById("t66").textContent = reading.celsius.toFixed(1);
  document.getElementById("h66").textContent = Math.round(reading.humidity) + "%";
}
function showRoom67(reading) {
  document.getElementById("t67").textContent = reading.celsius.toFixed(1);
  document.getElementById("h67").textContent = Math.round(reading.humidity) + "%";
}
function showRoom68(reading) {
  document.getElementById("t68").textContent = reading.celsius.toFixed(1);
  document.getElementById("h68").textContent = Math.round(reading.humidity) + "%";
}
function showRoom69(reading) {
  document.getElementById("t69").textContent = reading.celsius.toFixed(1);
  document.getElementById("h69").textContent = Math.round(reading.humidity) + "%";
}
function showRoom70(reading) {
  document.getElementById("t70").textContent = reading.celsius.toFixed(1);
  document.getElementById("h70").textContent = Math.round(reading.humidity) + "%";
}
function showRoom71(reading) {
  document.getElementById("t71").textContent = reading.celsius.toFixed(1);
  document.getElementById("h71").textContent = Math.round(reading.humidity) + "%";
}
function showRoom72(reading) {
  document.getElementById("t72").textContent = reading.celsius.toFixed(1);
  document.getElementById("h72").textContent = Math.round(reading.humidity) + "%";
}
function showRoom73(reading) {
  document.getElementById("t73").textContent = reading.celsius.toFixed(1);
  document.getElementById("h73").textContent = Math.round(reading.humidity) + "%";
}
function showRoom74(reading) {
  document.getElementById("t74").textContent = reading.celsius.toFixed(1);
  document.getElementById("h74").textContent = Math.round(reading.humidity) + "%";
}
function showRoom75(reading) {
  document.getElementById("t75").textContent = reading.celsius.toFixed(1);
  document.getElementById("h75").textContent = Math.round(reading.humidity) + "%";
}
function showRoom76(reading) {
  document.getElementById("t76").textContent = reading.celsius.toFixed(1);
  document.getElementById("h76").textContent = Math.round(reading.humidity) + "%";
}
function showRoom77(reading) {
  document.getElementById("t77").textContent = reading.celsius.toFixed(1);
  document.getElementById("h77").textContent = Math.round(reading.humidity) + "%";
}
function showRoom78(reading) {
  document.getElementById("t78").textContent = reading.celsius.toFixed(1);
  document.getElementById("h78").textContent = Math.round(reading.humidity) + "%";
}
function showRoom79(reading) {
  document.getElementById("t79").textContent = reading.celsius.toFixed(1);
  document.getElementById("h79").textContent = Math.round(reading.humidity) + "%";
}
function showRoom80(reading) {
  document.getElementById("t80").textContent = reading.celsius.toFixed(1);
  document.getElementById("h80").textContent = Math.round(reading.humidity) + "%";
}
function showRoom81(reading) {
  document.getElementById("t81").textContent = reading.celsius.toFixed(1);
  document.getElementById("h81").textContent = Math.round(reading.humidity) + "%";
}
function showRoom82(reading) {
  document.getElementById("t82").textContent = reading.celsius.toFixed(1);
  document.getElementById("h82").textContent = Math.round(reading.humidity) + "%";
}
function showRoom83(reading) {
  document.getElementById("t83").textContent = reading.celsius.toFixed(1);
  document.getElementById("h83").textContent = Math.round(reading.humidity) + "%";
}
function showRoom84(reading) {
  document.getElementById("t84").textContent = reading.celsius.toFixed(1);
  document.getElementById("h84").textContent = Math.round(reading.humidity) + "%";
}
function showRoom85(reading) {
  document.getElementById("t85").textContent = reading.celsius.toFixed(1);
  document.getElementById("h85").textContent = Math.round(reading.humidity) + "%";
}
function showRoom86(reading) {
  document.getElementById("t86").textContent = reading.celsius.toFixed(1);
  document.getElementById("h86").textContent = Math.round(reading.humidity) + "%";
}
function showRoom87(reading) {
  document.getElementById("t87").textContent = reading.celsius.toFixed(1);
  document.getElementById("h87").textContent = Math.round(reading.humidity) + "%";
}
function showRoom88(reading) {
  document.getElementById("t88").textContent = reading.celsius.toFixed(1);
  document.getElementById("h88").textContent = Math.round(reading.humidity) + "%";
}
function showRoom89(reading) {
  document.getElementById("t89").textContent = reading.celsius.toFixed(1);
  document.getElementById("h89").textContent = Math.round(reading.humidity) + "%";
}
function showRoom90(reading) {
  document.getElementById("t90").textContent = reading.celsius.toFixed(1);
  document.getElementById("h90").textContent = Math.round(reading.humidity) + "%";
}
function showRoom91(reading) {
  document.getElementById("t91").textContent = reading.celsius.toFixed(1);
  document.getElementById("h91").textContent = Math.round(reading.humidity) + "%";
}
function showRoom92(reading) {
  document.getElementById("t92").textContent = reading.celsius.toFixed(1);
  document.getElementById("h92").textContent = Math.round(reading.humidity) + "%";
}
function showRoom93(reading) {
  document.getElementById("t93").textContent = reading.celsius.toFixed(1);
  document.getElementById("h93").textContent = Math.round(reading.humidity) + "%";
}
function showRoom94(reading) {
  document.getElementById("t94").textContent = reading.celsius.toFixed(1);
  document.getElementById("h94").textContent = Math.round(reading.humidity) + "%";
}
function showRoom95(reading) {
  document.getElementById("t95").textContent = reading.celsius.toFixed(1);
  document.getElementById("h95").textContent = Math.round(reading.humidity) + "%";
}
const show = [showRoom0, showRoom1, showRoom2, showRoom3, showRoom4, showRoom5, showRoom6, showRoom7, showRoom8, showRoom9, showRoom10, showRoom11, showRoom12, showRoom13, showRoom14, showRoom15, showRoom16, showRoom17, showRoom18, showRoom19, showRoom20, showRoom21, showRoom22, showRoom23, showRoom24, showRoom25, showRoom26, showRoom27, showRoom28, showRoom29, showRoom30, showRoom31, showRoom32, showRoom33, showRoom34, showRoom35, showRoom36, showRoom37, showRoom38, showRoom39, showRoom40, showRoom41, showRoom42, showRoom43, showRoom44, showRoom45, showRoom46, showRoom47, showRoom48, showRoom49, showRoom50, showRoom51, showRoom52, showRoom53, showRoom54, showRoom55, showRoom56, showRoom57, showRoom58, showRoom59, showRoom60, showRoom61, showRoom62, showRoom63, showRoom64, showRoom65, showRoom66, showRoom67, showRoom68, showRoom69, showRoom70, showRoom71, showRoom72, showRoom73, showRoom74, showRoom75, showRoom76, showRoom77, showRoom78, showRoom79, showRoom80, showRoom81, showRoom82, showRoom83, showRoom84, showRoom85, showRoom86, showRoom87, showRoom88, showRoom89, showRoom90, showRoom91, showRoom92, showRoom93, showRoom94, showRoom95];
rooms.forEach((button) => button.addEventListener("click", () => {
  document.querySelector("#target input").focus();
  document.getElementById("target").dataset.room = button.dataset.room;
}));
poll();
