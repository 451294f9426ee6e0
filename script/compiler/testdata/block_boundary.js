total = 0
if (total < 1000) {
 while (total < 100) {
  try {
   v0 = "text number 0" +
     total
   v1 = "text number 1" +
     total
   v2 = "text number 2" +
     total
   v3 = "text number 3" +
     total
   v4 = "text number 4" +
     total
   v5 = "text number 5" +
     total
   v6 = "text number 6" +
     total
   v7 = "text number 7" +
     total
   v8 = "text number 8" +
     total
   v9 = "text number 9" +
     total
   v10 = "text number 10" +
     total
   v11 = "text number 11" +
     total
   v12 = "text number 12" +
     total
   v13 = "text number 13" +
     total
   v14 = "text number 14" +
     total
   v15 = "text number 15" +
     total
   v16 = "text number 16" +
     total
   v17 = "text number 17" +
     total
   v18 = "text number 18" +
     total
   v19 = "text number 19" +
     total
   v20 = "text number 20" +
     total
   v21 = "text number 21" +
     total
   v22 = "text number 22" +
     total
   v23 = "text number 23" +
     total
   v24 = "text number 24" +
     total
   v25 = "text number 25" +
     total
   v26 = "text number 26" +
     total
   v27 = "text number 27" +
     total
   v28 = "text number 28" +
     total
   v29 = "text number 29" +
     total
   v30 = "text number 30" +
     total
   v31 = "text number 31" +
     total
   v32 = "text number 32" +
     total
   v33 = "text number 33" +
     total
   v34 = "text number 34" +
     total
   v35 = "text number 35" +
     total
   if (total > 50) break
   v36 = "text number 36" +
     total
   v37 = "text number 37" +
     total
   v38 = "text number 38" +
     total
   v39 = "text number 39" +
     total
   v40 = "text number 40" +
     total
   v41 = "text number 41" +
     total
   v42 = "text number 42" +
     total
   v43 = "text number 43" +
     total
   v44 = "text number 44" +
     total
   v45 = "text number 45" +
     total
   v46 = "text number 46" +
     total
   v47 = "text number 47" +
     total
   v48 = "text number 48" +
     total
   v49 = "text number 49" +
     total
   v50 = "text number 50" +
     total
   v51 = "text number 51" +
     total
   v52 = "text number 52" +
     total
   v53 = "text number 53" +
     total
   v54 = "text number 54" +
     total
   v55 = "text number 55" +
     total
   v56 = "text number 56" +
     total
   v57 = "text number 57" +
     total
   v58 = "text number 58" +
     total
   v59 = "text number 59" +
     total
   v60 = "text number 60" +
     total
   v61 = "text number 61" +
     total
   v62 = "text number 62" +
     total
   v63 = "text number 63" +
     total
   v64 = "text number 64" +
     total
   v65 = "text number 65" +
     total
   v66 = "text number 66" +
     total
   v67 = "text number 67" +
     total
   v68 = "text number 68" +
     total
   v69 = "text number 69" +
     total
   v70 = "text number 70" +
     total
   v71 = "text number 71" +
     total
   v72 = "text number 72" +
     total
   v73 = "text number 73" +
     total
   v74 = "text number 74" +
     total
   v75 = "text number 75" +
     total
   v76 = "text number 76" +
     total
   v77 = "text number 77" +
     total
   v78 = "text number 78" +
     total
   v79 = "text number 79" +
     total
   v80 = "text number 80" +
     total
   v81 = "text number 81" +
     total
   v82 = "text number 82" +
     total
   v83 = "text number 83" +
     total
   v84 = "text number 84" +
     total
   v85 = "text number 85" +
     total
   v86 = "text number 86" +
     total
   v87 = "text number 87" +
     total
   v88 = "text number 88" +
     total
   v89 = "text number 89" +
     total
   v90 = "text number 90" +
     total
   v91 = "text number 91" +
     total
   v92 = "text number 92" +
     total
   v93 = "text number 93" +
     total
   v94 = "text number 94" +
     total
   v95 = "text number 95" +
     total
   v96 = "text number 96" +
     total
   v97 = "text number 97" +
     total
   v98 = "text number 98" +
     total
   v99 = "text number 99" +
     total
  } catch (Exception e) {
   total = 100
  }
  total++
 }
}
done = "text number 3"
